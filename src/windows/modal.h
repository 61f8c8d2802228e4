#pragma once
// Runs the modal dialogs and the About box, with a seam for tests: a test
// sets the answer to the next modal window, and that window is answered from
// inside its own loop as soon as it shows, instead of waiting for an
// operator. Without a scripted answer the window waits for the operator.

#include <QDialog>
#include <functional>

// What a test does to the dialog: click, type, press keys, and end it.
using ModalAnswer = std::function<void(QDialog& dialog)>;

// Shows the dialog and returns when it has ended, with its result code
// (QDialog::Accepted, QDialog::Rejected or a message box's button). A
// scripted answer is used once; an answer that leaves the dialog open gets
// it rejected, with a warning, so that a test never blocks.
int run_modal(QDialog& dialog);

// The answer to the next modal window that run_modal() shows.
void set_next_modal_answer(ModalAnswer answer);
// Whether an answer is set and no modal window has taken it yet.
bool next_modal_answer_pending();
void clear_next_modal_answer();
