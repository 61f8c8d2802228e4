#pragma once
// The row of Ok and Cancel buttons that ends each dialog.

class QDialog;
class QHBoxLayout;

// Ok and Cancel, left-aligned, with their language-table texts and element
// keys. Ok accepts the dialog and takes the Enter key wherever the focus
// is, on Cancel included; Cancel rejects it.
QHBoxLayout* ok_cancel_row(QDialog* dialog);
