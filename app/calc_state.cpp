/*
 * Holds the single calcState that the frame's update and drawing share.
 */
#include "calc_state.h"

CalcState calcState{};
