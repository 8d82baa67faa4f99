// Empty: the layer check modules are made of one layer's archive and the layers below it.
