#pragma once

#include <QValidator>

class QLineEdit;

namespace vesk {

// The size edits take digits only, at most 12 of them. An edit holding any other character, or
// more digits, is Invalid, so a typed character that does not belong is discarded; fixup()
// filters a text down to what the edit takes.
class SizeValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// The mask edits take every character but space, '"', ',', '/', ':', '<', '>' and '\'.
class MaskValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Give the edit its validator and filter what arrives all at once (a paste from the keyboard,
// the context menu or the X11 selection, an input-method commit): the refused characters are
// taken out and the rest goes in, rather than the validator refusing it whole. A size edit
// takes as many digits as there is room for. The edit takes no text dropped on it.
void installSizeFilter(QLineEdit* edit);
void installMaskFilter(QLineEdit* edit);

} // namespace vesk
