#pragma once
// The media record class.
