#pragma once
// The options of one e-book conversion, in the order in which the batch passes them, with the
// window's defaults. Each names the control the window reads it from.
namespace folidex {

enum RemoveLineBreaks : int { RemoveNone = 0, RemoveLF = 1, RemoveCR = 2, RemoveBoth = 3 };
enum LineBreakTranslation : int { TranslateNone = 0, TranslateLFToCR = 1, TranslateCRToLF = 2 };
enum TabMode : int { TabKeep = 0, TabToLineBreaks = 1, TabToSpaces = 2 };
enum TrimMode : int { TrimNone = 0, TrimLeft = 1, TrimRight = 2, TrimBoth = 3 };

struct ConversionOptions {
    int removeLineBreaks = RemoveCR;          // 1: label F1 (f1r0..f1r3), 0..3
    int lineBreakTranslation = TranslateNone; // 2: label F2 (F2r0..F2r2), 0..2
    int tabMode = TabKeep;                    // 3: F31, F32, F33
    int lineBreaksPerTab = 1;                 // 4: UD1, 1..10
    int spacesPerTab = 5;                     // 5: UD2, 2..50
    int chineseConversion = 0;                // 6: label F4 (f4r0..f4r2), see ChineseConversion
    int trim = TrimNone;                      // 7: label F5 (f5r0..f5r3), 0..3
    bool isHtml = false;                      // 8: set by the batch for .htm, .html and merged directories
    bool compress = true;                     // 9: O1 "Compress"
    bool removeHtmlTags = true;               // 10: O2 "Remove HTML tags"
    bool ignoreSingleLineBreaks = true;       // 11: O3 "Ignore single Line-Breaks"
    bool automaticTitle = true;               // 12: O4 "Automatic extract title ( or same as original file)"
    bool deleteOriginal = false;              // 13: O5 "Delete original files"
    bool backup = true;                       // 14: O6 "Backup while HotSync"
    bool convertHtmlEntities = true;          // 15: o7 "Convert HTML phrase..."
    bool removeAllSpaces = false;             // 16: o8 "Remove all spaces"

    // The character pass runs only when one of these six is set; otherwise the text goes through
    // unfiltered and the other filter options have no effect.
    bool runsCharacterPass() const {
        return removeLineBreaks != RemoveNone || lineBreakTranslation != TranslateNone || tabMode != TabKeep ||
               compress || removeHtmlTags || ignoreSingleLineBreaks;
    }
};

} // namespace folidex
