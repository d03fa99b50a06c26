#pragma once
#include <QImage>
#include <string>

// The picture of the left panel while no slide runs: fixed pictures for the
// Welcome, connect, cancelled, connection and completion pages, else the
// player's own picture (nothing when it does not decode), else "DEFAULT".
QImage StaticPanelPicture(int currentPageId, const std::string& productPicturePath);
