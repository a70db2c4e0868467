#include "common/ProductInfo.h"

ProductInfo makeProductInfo()
{
    return { "Brevalon", "1.1.0", "OstrelAudio", 0.75f, 1.5f, 0.09f, 500.0f, 1600.0f };
}
