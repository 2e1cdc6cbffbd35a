#pragma once
// One referred player: the running number, the e-mail and the DEder credited.
#include <string>

#include "engine/core/object.h"

namespace engine {
class Label;
}

class RowRefferalUser : public engine::Component {
public:
    engine::Label* lblDEder = nullptr;
    engine::Label* lblEmail = nullptr;
    engine::Label* lblNo = nullptr;
    MERGEROAD_REQUIRES(lblDEder, lblEmail, lblNo)

    void start() override;
    void setData(const std::string& email, float deder);
};

// A row's place among the rows of its list that stay (rows being destroyed
// at the end of the frame do not count), from 0.
int rowPosition(const engine::GameObject& row);
