#pragma once
// p2: the pages of the retrieval task (e-books back to text).
#include "transfer/ExtractText.h"

#include <QStackedWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class RetrievePages : public QStackedWidget {
    Q_OBJECT
public:
    explicit RetrievePages(QWidget* parent = nullptr);

    QLineEdit* TxtDoc;
    QToolButton* BtnB9;
    QCheckBox* udt;
    QCheckBox* aad;
    QCheckBox* C4C2;
    QRadioButton* C4C2R1;
    QRadioButton* C4C2R2;
    // The text files' encoding: as stored (device), UTF-8, or an encoding's name.
    QComboBox* TxtEnc;

    ExtractOptions options() const;
    void setOptions(const ExtractOptions& options);

    // The two direction buttons are enabled exactly when C4C2 is checked.
    void C4C2Click();
};

} // namespace folidex::app
