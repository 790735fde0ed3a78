#pragma once
// p30: the file-transfer chooser between storing files in databases and taking them out again.
#include <QWidget>

class QRadioButton;

namespace folidex::app {

class TransferChooser : public QWidget {
    Q_OBJECT
public:
    explicit TransferChooser(QWidget* parent = nullptr);

    QRadioButton* p30r1; // "Convert binary file/directory to PDB for storage"
    QRadioButton* p30r2; // "Retrieve binary file from PDB"
};

} // namespace folidex::app
