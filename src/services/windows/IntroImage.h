#pragma once
// Our picture of setting up the virtual camera ("virtual_camera_intro"), 1280 × 720, drawn at build
// time: three panels, numbered, with no words but "Orvessa Camera": the camera output switched on,
// the desktop asking for the administrator's password, and a meeting program's camera list with
// "Orvessa Camera" chosen and the mirrored region in its preview. Needs a Qt GUI application.
#include <QImage>
#include <QString>

namespace orvessa {

// `fontFile`: the face of the one text (DejaVu Sans Bold), loaded from that file so that every
// build draws the same pixels. A null image when the font cannot be loaded.
QImage drawIntroImage(const QString& fontFile);

} // namespace orvessa
