#include "app/question_buffers.h"

QuestionBuffers question_buffers;
