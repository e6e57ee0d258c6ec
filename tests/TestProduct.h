// The identity of the tests' stand-in plug-ins: deliberately not the product's, so that a
// test can never pass by reading the product's identity where the effect's is meant.
#pragma once

#include "plugin/Product.h"

inline constexpr ProductIdentity kTestProduct{"Test Effect", "Test Maker", FourCC('t', 'E', 's', 't'),
                                              FourCC('T', 'm', 'k', 'r'), 0x00020304};
