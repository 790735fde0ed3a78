#pragma once
// The objects of the skin: where they sit on the window, where their images sit in the active
// picture, and their texts ("caption|hint"). Created in the order of skinObjects().
#include <QRect>
#include <vector>

namespace folidex::app {

enum class SkinKind { Button, Switch, Progress };

struct SkinObject {
    int id = 0;
    SkinKind kind = SkinKind::Button;
    QRect place;     // on the window
    QRect highlight; // in the active picture; for the switch its switched-on image, for the strip its fill
    QRect pressed;   // in the active picture; empty when the object has no pressed image
    int group = 0;   // 1: the latching task buttons; 0: none
    const char* text = "";
};

// Ids the window acts on.
enum SkinId : int {
    SkinConvert = 1,
    SkinExtract = 2,
    SkinBinary = 3,
    SkinView = 4,
    SkinFile = 5,
    SkinHelp = 7,
    SkinWebsite = 8,
    SkinEmail = 9,
    SkinAbout = 10,
    SkinOnTop = 11,
    SkinClose = 12,
    SkinProgress = 13,
    SkinMinimize = 14,
};

const std::vector<SkinObject>& skinObjects();
const SkinObject* findSkinObject(int id);

constexpr int kSkinWidth = 500;
constexpr int kSkinHeight = 300;
constexpr int kActiveWidth = 327;
constexpr int kActiveHeight = 73;

} // namespace folidex::app
