#pragma once
struct WizardServices;

// CORVAN_AUTOPILOT=1: prints each page's title and presses its forward button.
// CORVAN_AUTOPILOT_CONTROL=<fifo>: with the autopilot, lines "press ID" press
// that button of the current page.
// CORVAN_SNAPSHOT=<file.png>: saves the first page as a picture and ends the run.
// Either prints the number of catalogue sections found at the start.
void AddDemoServices(WizardServices& services);
