#include "html/layout/text_section.h"
