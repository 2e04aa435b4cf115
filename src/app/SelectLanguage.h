#pragma once

// Chooses the resources of the user interface from the machine-wide "Lang"
// value: 1 loads the English resource library, anything else (or a library
// that cannot be loaded) keeps the built-in Japanese ones, without a word.
// Runs once at start-up, before anything is shown.
void SelectLanguage();
