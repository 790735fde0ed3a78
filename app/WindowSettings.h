#pragma once
// The page settings that survive a restart, as values apart from the controls: applySettings puts
// them into the controls (an empty optional leaves its control as it is) and runs the page rules
// afterwards; readSettings takes them back from the controls. The store itself (registry values
// Doc_* and File_*) lives elsewhere.
#include <QString>
#include <optional>

namespace folidex::app {

class MainWindow;

struct WindowSettings {
    std::optional<int> Doc_O1;  // line-break removal option value 0..3 (f1r0..f1r3)
    std::optional<int> Doc_O2;  // line-break translation 0..2 (F2r0..F2r2)
    std::optional<int> Doc_O3;  // tab mode: 1 F32, 2 F33, else F31
    std::optional<int> Doc_O31; // UD1, taken as it is
    std::optional<int> Doc_O32; // UD2, taken as it is
    std::optional<int> Doc_O4;  // Chinese conversion 0..2 (f4r0..f4r2)
    std::optional<int> Doc_O5;  // trim 0..3 (f5r0..f5r3)
    std::optional<bool> Doc_CO1, Doc_CO2, Doc_CO3, Doc_CO4, Doc_CO5, Doc_CO6, Doc_CO7, Doc_CO8;
    std::optional<int> Doc_L;       // 1 L2, 2 L3, else L1
    std::optional<QString> Doc_LF;  // Folder1
    std::optional<QString> File_T5; // ZIPL2F
    std::optional<QString> File_T7; // ToFileDir: only its part up to the last separator or colon is used
    std::optional<QString> File_T9; // TxtDoc
    std::optional<bool> File_T10;   // udt
    std::optional<int> File_L1;     // 1 ZIPL2, 2 ZIPL3, else ZIPAI
    std::optional<bool> File_C1;    // aad
    std::optional<bool> File_C2;    // C4C2
    std::optional<bool> File_C3;    // true C4C2R1, false C4C2R2
};

// A stored option value outside a group's choices selects its "None" button and the tasks use 0.
void applySettings(MainWindow& window, const WindowSettings& settings);
// Doc_O3, Doc_L and File_L1 stay empty when no button of their group is selected.
WindowSettings readSettings(const MainWindow& window);

} // namespace folidex::app
