#pragma once
// What a running script asks of the windows beyond the shell services:
// WINDOW's placing and arranging, NEW, SET's bars, and the background
// screen with PICTURE CURRENTCHART's rendering. The main block connects
// them once the windows exist.
void ConnectScriptWindowHooks();
