// A file system that reaches up into the engine: the check must refuse it.
#include "engine/Namensbereinigung.h"
