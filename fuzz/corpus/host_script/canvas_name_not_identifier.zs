canvas map 10 10
