/*
 * Holds the table that ties each object's place on the window to its images in the active picture,
 * and finds an entry by id. In every row the highlight image, and the pressed image where there is
 * one, has the size of the place, since a face is painted there by shifting it, without scaling.
 */
#include "app/SkinObject.h"

namespace folidex::app {

namespace {

// Rectangles as left, top, right, bottom with right and bottom exclusive.
QRect ltrb(int l, int t, int r, int b) {
    // QRect takes a size, so 9, 59, 39, 92 becomes 30 wide and 33 high.
    return QRect(l, t, r - l, b - t);
}

} // namespace

const std::vector<SkinObject>& skinObjects() {
    // Built on the first call and never changed, so pointers into it stay good while the program
    // runs. Images in the active picture lie at least one pixel apart.
    static const std::vector<SkinObject> objects = {
        {1, SkinKind::Button, ltrb(9, 59, 39, 92), ltrb(0, 0, 30, 33), ltrb(0, 34, 30, 67), 1,
         "Convert|Make e-Book from TXT/HTML/DOC files"},
        {2, SkinKind::Button, ltrb(9, 100, 39, 133), ltrb(31, 0, 61, 33), ltrb(31, 34, 61, 67), 1,
         "Extract|Extract text from e-Book files"},
        {3, SkinKind::Button, ltrb(9, 140, 39, 173), ltrb(62, 0, 92, 33), ltrb(62, 34, 92, 67), 1,
         "Binary|Transfer between PDB and binary files"},
        {4, SkinKind::Button, ltrb(9, 180, 39, 213), ltrb(93, 0, 123, 33), ltrb(93, 34, 123, 67), 1,
         "View|View and modify file information"},
        {5, SkinKind::Button, ltrb(9, 221, 39, 254), ltrb(124, 0, 154, 33), ltrb(124, 34, 154, 67), 1,
         "File|Combine and/or split PDB files"},
        {7, SkinKind::Button, ltrb(73, 253, 94, 274), ltrb(177, 0, 198, 21), QRect(), 0, "Help|Get help"},
        {8, SkinKind::Button, ltrb(96, 253, 117, 274), ltrb(199, 0, 220, 21), QRect(), 0,
         "Website|Visit Folidex's website"},
        {9, SkinKind::Button, ltrb(119, 253, 140, 274), ltrb(221, 0, 242, 21), QRect(), 0,
         "Email|Send Email to author"},
        {10, SkinKind::Button, ltrb(142, 253, 163, 274), ltrb(243, 0, 264, 21), QRect(), 0, "About|About Folidex"},
        {11, SkinKind::Switch, ltrb(407, 10, 455, 24), ltrb(155, 22, 203, 36), QRect(), 0,
         "Always on top|Make Folidex always on top"},
        {12, SkinKind::Button, ltrb(478, 11, 496, 24), ltrb(174, 37, 192, 50), ltrb(174, 51, 192, 64), 0,
         "Close|Exit Folidex"},
        {14, SkinKind::Button, ltrb(458, 11, 476, 24), ltrb(155, 37, 173, 50), ltrb(155, 51, 173, 64), 0,
         "Minimize|Minimize Window"},
        {13, SkinKind::Progress, ltrb(166, 283, 492, 287), ltrb(0, 68, 326, 72), QRect(), 0, ""},
    };
    return objects;
}

// Goes through the table in order and gives null for an id without a row, such as 6.
const SkinObject* findSkinObject(int id) {
    for (const SkinObject& object : skinObjects()) {
        if (object.id == id) {
            return &object;
        }
    }
    return nullptr;
}

} // namespace folidex::app
