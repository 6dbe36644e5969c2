#include "Stampel.h"

Stampel::Stampel() = default;
