/*
 * Runs a list of renames as one unit: a failed step stops the run and sends the loop back over the
 * finished ones.
 */
#include "library/FileSwap.h"

#include "core/FileUtils.h"

bool renameAllOrNone(const std::vector<RenameStep> &steps, const RenameFunction &rename)
{
    const RenameFunction doRename = rename ? rename : RenameFunction(renameFile);
    for (size_t done = 0; done < steps.size(); ++done) {
        if (doRename(steps[done].first, steps[done].second)) {
            continue;
        }
        // Failing at step 2 undoes 1, then 0.
        for (size_t undo = done; undo-- > 0;) {
            doRename(steps[undo].second, steps[undo].first);
        }
        return false;
    }
    return true;
}
