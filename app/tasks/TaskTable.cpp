#include "app/tasks/TaskTable.h"

#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/MergeTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/StoreTask.h"
#include "app/tasks/TransferChooser.h"
#include "app/tasks/UnstoreTask.h"

namespace folidex::app {

std::vector<WindowTask*> makeTaskTable(Prompter& prompter, DeviceCodePage& codePage, QWidget* panel) {
    return {
        new EbookTask(prompter, codePage, panel),
        new RetrieveTask(prompter, panel),
        new TransferChooser(panel),
        new StoreTask(prompter, panel),
        new UnstoreTask(prompter, panel),
        new MergeTask(prompter, codePage, panel),
        new HeaderTask(prompter, codePage, panel),
    };
}

} // namespace folidex::app
