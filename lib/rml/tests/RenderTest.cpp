#include "RmlTestEnvironment.h"
