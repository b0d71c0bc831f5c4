#include "ui/DropGroupBox.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <unistd.h>

#include <climits>

namespace vesk {
namespace {

// Whether a file: URL names this machine: no host, "localhost", or this machine's own name
// (which some drag sources put in).
bool isLocalHost(const QString& host)
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return false;
    }
    return host.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

bool hasLocalPath(const QMimeData* mime)
{
    return mime != nullptr && mime->hasUrls() && !DropGroupBox::localPaths(mime->urls()).empty();
}

} // namespace

DropGroupBox::DropGroupBox(QWidget* parent)
    : QGroupBox(parent)
{}

DropGroupBox::DropGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{}

void DropGroupBox::setAcceptFiles(bool accept)
{
    if (accept == m_acceptFiles) {
        return;
    }
    m_acceptFiles = accept;
    setAcceptDrops(accept);
}

std::vector<std::string> DropGroupBox::localPaths(const QList<QUrl>& urls)
{
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0
            || !isLocalHost(url.host())) {
            continue;
        }
        // The path still percent-encoded, decoded to bytes here: toLocalFile() would go through
        // UTF-8 and turn every byte that is not UTF-8 into U+FFFD.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A relative path has no meaning here, and a NUL would cut the path short later on.
        if (!bytes.startsWith('/') || bytes.contains('\0')) {
            continue;
        }
        paths.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return paths;
}

void DropGroupBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_acceptFiles && hasLocalPath(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void DropGroupBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_acceptFiles && hasLocalPath(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void DropGroupBox::dropEvent(QDropEvent* event)
{
    if (!m_acceptFiles || event->mimeData() == nullptr || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const std::vector<std::string> paths = localPaths(event->mimeData()->urls());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

} // namespace vesk
