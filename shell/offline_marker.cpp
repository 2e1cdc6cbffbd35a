/*
 * Polls the save state every frame and touches the marker only when it changes.
 */
#include "shell/offline_marker.h"

#include "server/server_comunication.h"

void OfflineMarker::update() {
    const bool offline = ServerComunication::cloudSavesWaiting();
    if (marker && marker->activeSelf() != offline) marker->setActive(offline);
}
