// The control factory lives with the feature controls it makes
// (ui/controls/ctr_creator.h); this name stays for the code that includes
// it by it.
#pragma once

#include "ui/controls/ctr_creator.h"
