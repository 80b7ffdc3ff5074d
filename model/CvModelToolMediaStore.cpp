#include "model/CvModelTool.h"
