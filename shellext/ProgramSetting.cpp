#include "shellext/ProgramSetting.h"

namespace folidex::shellext {

std::string readProgramFolderSetting() {
    return {};
}

} // namespace folidex::shellext
