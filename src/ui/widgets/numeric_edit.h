#pragma once
#include <functional>

class QLineEdit;

using KeyFilter = char (*)(char);

// The pattern every numeric edit follows: a key press runs the exit handler first when it is Enter,
// then passes through the key filter (a replaced key is inserted in its place, a dropped key is
// swallowed); every change of text runs the change handler; moving the focus to another control runs
// the exit handler (a window switch does not).
// Keys that carry no character (arrows, Delete) are left to the edit.
void InstallNumericEdit(QLineEdit* edit, KeyFilter filter, std::function<void()> onChange,
                        std::function<void()> onExit);

// Yellow while the text holds a valid value that has not been applied; the window colour otherwise.
void SetEditPending(QLineEdit* edit, bool pending);
bool IsEditPending(const QLineEdit* edit);
