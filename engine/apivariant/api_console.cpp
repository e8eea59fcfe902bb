// Console layer of the engine built for the callable API.
