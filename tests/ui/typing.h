#pragma once
// Typing into an edit as a user does.
#include <QLineEdit>
#include <QTest>

// Replaces the whole text by typing, as the user does after selecting it.
inline void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}
