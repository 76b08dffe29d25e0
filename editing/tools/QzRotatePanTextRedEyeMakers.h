// Makers of the rotate, pan, text and red-eye tools for the program's tool
// manager: the registration list calls this to fill in those four rows.
#pragma once

// Gives the registration table its makers of QzXToolRotate, QzXToolPan,
// QzXToolSimpleText and QzXToolRedEye.
void QzSetRotatePanTextRedEyeMakers();
