#pragma once
// The look every window of the program shares: the Fusion style and the small sans font the
// pages are laid out for. Called once after the application object exists.
namespace folidex::app {

void applyApplicationLook();

} // namespace folidex::app
