/*
 * Writes a leaderboard row's labels and switches its highlight; the rank is shown exactly as
 * passed, with no offset added.
 */
#include "features/row_top_deder.h"

#include "core/my_constant.h"
#include "engine/ui/label.h"

void RowTopDEder::setData(std::int32_t stt, const std::string& name, float deder) {
    if (lblName) lblName->text = name;
    if (lblDEderAmount) lblDEderAmount->text = MyConstant::formatFloat(deder);
    if (lblNo) lblNo->text = std::to_string(stt);
}

void RowTopDEder::setOwn(bool own) {
    if (highlight) highlight->setActive(own);
}
