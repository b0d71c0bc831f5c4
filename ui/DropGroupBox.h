#pragma once

#include <QGroupBox>

#include <string>
#include <vector>

namespace vesk {

// A group box that takes files and folders dragged from the file manager and hands their paths
// on as one ordered list per drop. It accepts nothing until setAcceptFiles(true).
//
// Paths are the raw bytes of the dropped file: URLs (percent-decoded, so a name that is not
// UTF-8 arrives intact). URLs of other schemes or of another host, and paths that are not
// absolute or hold a NUL byte, are left out.
class DropGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit DropGroupBox(QWidget* parent = nullptr);
    explicit DropGroupBox(const QString& title, QWidget* parent = nullptr);

    // Whether the box takes drops; setting the value it already has changes nothing.
    void setAcceptFiles(bool accept);
    bool acceptsFiles() const { return m_acceptFiles; }

    // The local paths the URLs name, in their order, as raw bytes.
    static std::vector<std::string> localPaths(const QList<QUrl>& urls);

signals:
    // One drop with at least one local path. The list is the receiver's to copy.
    void filesDropped(const std::vector<std::string>& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_acceptFiles = false;
};

} // namespace vesk
