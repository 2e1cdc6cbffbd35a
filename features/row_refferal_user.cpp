/*
 * Numbers and fills the rows of referred players; rowPosition also serves the statistics rows.
 */
#include "features/row_refferal_user.h"

#include <cstdio>

#include "engine/ui/label.h"

int rowPosition(const engine::GameObject& row) {
    if (!row.parent()) return 0;
    int position = 0;
    // With two old rows awaiting destruction ahead of three new ones, the third new row gets 2. A
    // row without a parent counts as first.
    for (const auto& sibling : row.parent()->children()) {
        if (sibling.get() == &row) break;
        if (!sibling->pendingDestroy()) ++position;
    }
    return position;
}

void RowRefferalUser::start() {
    if (lblNo) lblNo->text = std::to_string(rowPosition(gameObject()) + 1);
}

void RowRefferalUser::setData(const std::string& email, float deder) {
    if (lblEmail) lblEmail->text = email;
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(deder));
    if (lblDEder) lblDEder->text = text;
}
