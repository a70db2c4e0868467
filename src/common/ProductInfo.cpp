/*
 * Fills one ProductInfo with the product's name, the build's version string, its data folder name
 * and the editor's sizing constants.
 */
#include "common/ProductInfo.h"

ProductInfo makeProductInfo()
{
    ProductInfo info;
    info.productName = "Brevalon";
    info.version = BREVALON_VERSION_STRING;
    info.companyFolder = "OstrelAudio";
    info.defaultEditorHeightFraction = 0.75f;
    info.editorAspectRatio = 1.5f;
    info.menuBarHeightFraction = 0.09f;
    info.minEditorWidth = 500.0f;
    info.maxEditorWidth = 1600.0f;
    return info;
}
