// The program's side of the folder index window: the document is made with
// the program's configuration for its view and sort modes and its table's
// columns, and lent the program's picture windows, property sheet, slide
// show and movie player.
#pragma once

#include <cstdint>

class QzVelPictureCatalog;
class VelmoraDiskContactSheetDocument;
struct QzVelmoraDisplayValues;

// A new folder index document, its settings and hooks installed.
VelmoraDiskContactSheetDocument* VelmoraMakeFolderIndexDocument();

// The display values a picture window opened from the index shows, as the
// catalog gives them: a value the catalog has not is left as it was; a
// picture without a comment gets an empty comment that cannot be edited.
void VelmoraFillFromCatalog(QzVelmoraDisplayValues& values, int32_t key,
                            QzVelPictureCatalog& catalog);
