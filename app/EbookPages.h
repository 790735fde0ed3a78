#pragma once
// p1: the pages of the e-book task. Page 0 chooses between converting files and the quick-convert
// editor (page 1); pages 2..8 hold the destination and the conversion options. The value of each
// radio group of pages 3, 4, 6 and 7 lives in the tag of its title label (F1, F2, F5, F4).
#include "ebook/EbookOptions.h"

#include <QStackedWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class Prompter;
class QuickEditPage;
class UpDown;

class EbookPages : public QStackedWidget {
    Q_OBJECT
public:
    EbookPages(Prompter& prompter, QWidget* parent = nullptr);

    // Page 0
    QRadioButton* p1r1; // "Convert files"
    QRadioButton* p1r2; // "Quick Convert"
    // Page 1
    QuickEditPage* editor;
    // Page 2
    QRadioButton* L1;
    QRadioButton* L2;
    QRadioButton* L3;
    QComboBox* UList1;
    QLineEdit* Folder1;
    QToolButton* BtnB1;
    // Page 3
    QLabel* F1;
    QRadioButton* f1r0;
    QRadioButton* f1r1;
    QRadioButton* f1r2;
    QRadioButton* f1r3;
    // Page 4
    QLabel* F2;
    QRadioButton* F2r0;
    QRadioButton* F2r1;
    QRadioButton* F2r2;
    // Page 5
    QRadioButton* F31;
    QRadioButton* F32;
    QRadioButton* F33;
    UpDown* UD1;
    UpDown* UD2;
    QLabel* LF31;
    QLabel* LF32;
    // Page 6
    QLabel* F5;
    QRadioButton* f5r0;
    QRadioButton* f5r1;
    QRadioButton* f5r2;
    QRadioButton* f5r3;
    // Page 7
    QLabel* F4;
    QRadioButton* f4r0;
    QRadioButton* f4r1;
    QRadioButton* f4r2;
    QRadioButton* f4r3;
    QRadioButton* f4r4;
    // How source text becomes the handheld's (auto, keep, or an encoding's name), and the device
    // code page the window works in (empty: the environment's).
    QComboBox* SrcEnc;
    QComboBox* DevCP;
    // Page 8
    QCheckBox* O1;
    QCheckBox* o8;
    QCheckBox* O2;
    QCheckBox* o7;
    QCheckBox* O4;
    QCheckBox* O3;
    QCheckBox* O5;
    QCheckBox* O6;

    // The options as the pages hold them (the destination's user is UList1's selection).
    EbookOptions options() const;
    // Sets the pages to options as clicks would, the up-downs to the numbers as they are.
    void setOptions(const EbookOptions& options);
    // Whether a button of the tab group, and of the destination group, is selected.
    bool tabChoiceMade() const;
    bool destinationChoiceMade() const;
    // DevCP's choice: a code page's name, or empty for the environment's.
    std::string codePageChoice() const;
    void setCodePageChoice(const std::string& name);

    // L1Click: the user list only with L1, the folder and its browse button only with L3.
    void L1Click();

private:
    QWidget* addPage(const char* name);
};

} // namespace folidex::app
