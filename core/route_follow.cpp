#include "core/route_follow.h"

#include "core/my_constant.h"
#include "engine/anim/bezier_path.h"
#include "engine/core/world.h"

void RouteFollow::start() {
    if (auto* route = world().findWithTag(MyConstant::TAG_ROUTE))
        if (auto* holder = route->getComponent<engine::BezierPathComponent>()) roadPath = &holder->path;
}

void RouteFollow::update() {
    if (!roadPath || roadPath->empty()) return;
    // Folded into one lap so the distance keeps its precision on a long run;
    // the path wraps the same way, so the car does not notice.
    distanceTravelled = roadPath->wrap(distanceTravelled + speed * world().deltaTime());
    const engine::PathPose pose = roadPath->poseAtDistance(distanceTravelled);
    const float z = transform().position().z;
    transform().setPosition({pose.point.x, pose.point.y, z});
    transform().setRotation(pose.rotation);
}
