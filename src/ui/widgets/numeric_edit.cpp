#include "ui/widgets/numeric_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include "plot/color_value.h"
#include "ui/widgets/key_filters.h"

namespace {

constexpr uint32_t PendingColor = 65535;  // yellow

class NumericEditFilter : public QObject {
public:
    NumericEditFilter(QLineEdit* edit, KeyFilter filter, std::function<void()> onExit)
        : QObject(edit), edit_(edit), filter_(filter), onExit_(std::move(onExit)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            // Only moving on to another control leaves the edit; another window becoming active
            // (the user switching windows, a message box, a context menu) does not apply the text.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) onExit_();
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves on to the next control; it never reaches an edit as a character.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
        const QString text = key->text();
        if (text.isEmpty()) return false;
        const char16_t code = text.at(0).unicode();
        const char c = code < 128 ? static_cast<char>(code) : static_cast<char>(-1);
        if (c == KeyEnter) onExit_();
        const char passed = filter_(c);
        if (passed == 0) return true;
        if (passed == c) return false;
        edit_->insert(QString(QChar(passed)));
        return true;
    }

private:
    QLineEdit* edit_;
    KeyFilter filter_;
    std::function<void()> onExit_;
};

}  // namespace

void InstallNumericEdit(QLineEdit* edit, KeyFilter filter, std::function<void()> onChange,
                        std::function<void()> onExit) {
    edit->installEventFilter(new NumericEditFilter(edit, filter, std::move(onExit)));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [onChange = std::move(onChange)] { onChange(); });
}

void SetEditPending(QLineEdit* edit, bool pending) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, pending ? ColorFromValue(PendingColor)
                                             : edit->style()->standardPalette().color(QPalette::Base));
    edit->setPalette(palette);
}

bool IsEditPending(const QLineEdit* edit) {
    return edit->palette().color(QPalette::Base) == ColorFromValue(PendingColor);
}
