#pragma once

// The About box: the program's name, its version and the author line, closed with OK.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vesk {

class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The caption, the author line and OK from the message table in the current language.
    void retranslate();

private:
    QLabel* m_author = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace vesk
