#pragma once
// Drawings of the program's artwork. Everything is drawn from code so that the pictures are
// our own and can be made again at any size.

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

// Toolbar images: 8 images of 16 x 16 side by side, in the 16 standard colours, on a
// transparent ground: open, reload, save source, save measured, save perforations, print,
// print preview, manual.
QImage DrawToolbarStrip();
// The program's icon: 32 x 32 in the 16 standard colours, 48 x 48 in full colour.
QImage DrawIcon(int nSize);
// The program's logo shown on the form and in the About box: 64 x 64, 24-bit.
QImage DrawLogo();
// The start-up picture.
QImage DrawStartupPicture();
// The logo in the certificate's footer.
QImage DrawCertificateLogo();
// Pictures of the user manual, by file name.
std::vector<std::pair<QString, QImage>> DrawManualPictures();
