#include "model/CvMedia.h"
