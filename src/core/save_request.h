// The settings-save request of the whole process.
#pragma once

// Marks the settings file for rewriting and returns at once. Any thread: every settings setter, every
// rule edit and the core's reactions to object, user and group changes call it (through the object
// model's core services, dvr::CoreServices::pleaseSaveSettings).
void pleaseSaveSettings();

// Reads and clears the mark in one step; true when it was set and the daemon interface object exists.
// Called by the main-loop refresh only, which then pushes the save task unless it is running.
bool shouldSaveSettings();
