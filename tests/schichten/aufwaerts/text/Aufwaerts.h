// A ground-floor helper that reaches up into the file systems.
#pragma once
#include "dateisystem/Dateisystem.h"
