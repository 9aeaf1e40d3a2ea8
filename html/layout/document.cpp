#include "html/layout/document.h"
