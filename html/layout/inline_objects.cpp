#include "html/layout/inline_objects.h"
